/*
 * Converts a frame id and a CefListValue to and from a GVariant of type "(xav)": the id as a
 * 64-bit integer, each argument boxed as a variant. Null is encoded as the empty tuple and strings
 * as UTF-8. Decoding maps booleans, 32-bit integers, doubles and strings back, and anything else
 * to null. For example, frame 7 with [true, "a"] becomes (7, [<true>, <'a'>]).
 */
#include "browser/runtime/message_codec.h"

#include <glib.h>

#include "browser/runtime/runtime_strings.h"

namespace cef_runtime {

GVariant* EncodeArguments(int64_t frame_id, const CefListValue& arguments) {
  GVariantBuilder list;
  // The builder lives on the stack; passing it to g_variant_new with "av" ends it.
  g_variant_builder_init(&list, G_VARIANT_TYPE("av"));
  for (const auto& v : arguments.values()) {
    GVariant* item = std::visit(
        [](const auto& x) -> GVariant* {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::monostate>)
            return g_variant_new("()");
          else if constexpr (std::is_same_v<T, bool>)
            return g_variant_new_boolean(x);
          else if constexpr (std::is_same_v<T, int>)
            return g_variant_new_int32(x);
          else if constexpr (std::is_same_v<T, double>)
            return g_variant_new_double(x);
          else
            return g_variant_new_string(ToUtf8(x).c_str());
        },
        v);
    // "v" boxes the item, and the builder takes the floating reference.
    g_variant_builder_add(&list, "v", item);
  }
  // The result is floating, as the caller's constructor expects.
  return g_variant_new("(xav)", static_cast<gint64>(frame_id), &list);
}

bool DecodeArguments(GVariant* parameters, int64_t* frame_id, CefListValue* arguments) {
  // The type is checked first, because g_variant_get needs exactly this type.
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(xav)")))
    return false;
  gint64 id = 0;
  GVariantIter* iter = nullptr;
  g_variant_get(parameters, "(xav)", &id, &iter);
  *frame_id = id;
  GVariant* item;
  size_t i = 0;
  // Each item comes with its own reference, released below. The index i follows the item's
  // position in the array.
  while (g_variant_iter_next(iter, "v", &item)) {
    if (g_variant_is_of_type(item, G_VARIANT_TYPE_BOOLEAN))
      arguments->SetBool(i, g_variant_get_boolean(item));
    else if (g_variant_is_of_type(item, G_VARIANT_TYPE_INT32))
      arguments->SetInt(i, g_variant_get_int32(item));
    else if (g_variant_is_of_type(item, G_VARIANT_TYPE_DOUBLE))
      arguments->SetDouble(i, g_variant_get_double(item));
    else if (g_variant_is_of_type(item, G_VARIANT_TYPE_STRING))
      arguments->SetString(i, FromUtf8(g_variant_get_string(item, nullptr)));
    else
      arguments->SetNull(i);
    g_variant_unref(item);
    ++i;
  }
  // The iterator from g_variant_get is owned here.
  g_variant_iter_free(iter);
  return true;
}

}  // namespace cef_runtime
