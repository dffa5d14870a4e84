// Process messages as the engine's user messages: the message name stays the
// user message's name; the parameters are "(xav)", the frame id and the
// argument list. Shared by both processes' sides.
#ifndef BROWSER_RUNTIME_MESSAGE_CODEC_H_
#define BROWSER_RUNTIME_MESSAGE_CODEC_H_

#include <cstdint>

#include "browser/runtime/cef_values.h"

typedef struct _GVariant GVariant;

namespace cef_runtime {

// A floating reference, as the engine's message constructor takes it.
GVariant* EncodeArguments(int64_t frame_id, const CefListValue& arguments);
// False when `parameters` is not of the layer's shape.
bool DecodeArguments(GVariant* parameters, int64_t* frame_id, CefListValue* arguments);

}  // namespace cef_runtime

#endif  // BROWSER_RUNTIME_MESSAGE_CODEC_H_
