// What a page asks of the user: script dialogs, context menus and file
// choosers, each handed to the client's handler with a callback that answers
// the engine on the runtime's thread.
#include "browser/runtime/browser_impl.h"

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

#include "browser/runtime/runtime_internal.h"
#include "browser/runtime/runtime_strings.h"

namespace cef_runtime {
namespace {

// Holds its own reference on the dialog from construction. The first Answer closes and releases
// it; if no answer ever comes, the destructor closes it instead, so the waiting engine is released
// either way.
class DialogCallback : public CefJSDialogCallback {
 public:
  explicit DialogCallback(WebKitScriptDialog* d) : dialog_(webkit_script_dialog_ref(d)) {}
  ~DialogCallback() override {
    if (dialog_) {
      webkit_script_dialog_close(dialog_);
      webkit_script_dialog_unref(dialog_);
    }
  }
  // May be called from any thread; the posted task keeps a reference to this object, so it
  // survives until Answer runs on the runtime's thread.
  void Continue(bool success, const CefString& input) override {
    PostToRuntime([self = CefRefPtr<DialogCallback>(this), success, input] {
      self->Answer(success, input);
    });
  }

 private:
  void Answer(bool success, const CefString& input) {
    if (!dialog_)
      return;
    // Confirm and before-unload dialogs take the success flag. A prompt takes the input text only
    // on success, and alerts take nothing.
    switch (webkit_script_dialog_get_dialog_type(dialog_)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog_, success);
        break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        if (success)
          webkit_script_dialog_prompt_set_text(dialog_, ToUtf8(input).c_str());
        break;
      default:
        break;
    }
    webkit_script_dialog_close(dialog_);
    webkit_script_dialog_unref(dialog_);
    // Clearing the pointer makes a second Continue, and the destructor, do nothing.
    dialog_ = nullptr;
  }
  WebKitScriptDialog* dialog_;
};

class MenuModel : public CefMenuModel {
 public:
  explicit MenuModel(WebKitContextMenu* menu) : menu_(menu) {}
  // Items are read live from the engine's menu, so the count reflects any removals the handler has
  // made.
  size_t GetCount() override { return webkit_context_menu_get_n_items(menu_); }
  bool Clear() override {
    webkit_context_menu_remove_all(menu_);
    return true;
  }
  int GetCommandIdAt(size_t index) override {
    auto* item = webkit_context_menu_get_item_at_position(menu_, static_cast<guint>(index));
    // Command ids are the items' stock action values; an index past the end gives -1.
    return item ? static_cast<int>(webkit_context_menu_item_get_stock_action(item)) : -1;
  }
  bool RemoveAt(size_t index) override {
    auto* item = webkit_context_menu_get_item_at_position(menu_, static_cast<guint>(index));
    if (item)
      webkit_context_menu_remove(menu_, item);
    // False when the index is past the end and nothing was removed.
    return item != nullptr;
  }

 private:
  WebKitContextMenu* menu_;  // Alive for the signal's duration only.
};

class MenuParams : public CefContextMenuParams {
 public:
  // Copies the link and page strings, so the params do not depend on the hit-test result or on
  // later changes to url_.
  MenuParams(int flags, std::string link, std::string page)
      : flags_(flags), link_(std::move(link)), page_(std::move(page)) {}
  int GetTypeFlags() override { return flags_; }
  CefString GetLinkUrl() override { return FromUtf8(link_); }
  CefString GetPageUrl() override { return FromUtf8(page_); }

 private:
  int flags_;
  std::string link_, page_;
};

// Holds a reference on the request. Whichever comes first of Continue, Cancel or the destructor
// takes it, and std::exchange makes sure it is answered only once. The engine call is always made
// on the runtime's thread.
class FileCallback : public CefFileDialogCallback {
 public:
  explicit FileCallback(WebKitFileChooserRequest* r)
      : request_(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(r))) {}
  ~FileCallback() override {
    if (request_) {
      // Never answered: the page sees a cancelled chooser.
      WebKitFileChooserRequest* r = request_;
      PostToRuntime([r] {
        webkit_file_chooser_request_cancel(r);
        g_object_unref(r);
      });
    }
  }
  void Continue(int, const std::vector<CefString>& paths) override {
    std::vector<std::string> files;
    // Converts the paths before taking the request, and the int argument is not used.
    for (const auto& p : paths)
      files.push_back(ToUtf8(p));
    WebKitFileChooserRequest* r = std::exchange(request_, nullptr);
    if (!r)
      return;
    // The files are captured by value, so the c_str pointers stay valid inside the task.
    PostToRuntime([r, files] {
      std::vector<const gchar*> list;
      for (const auto& f : files)
        list.push_back(f.c_str());
      // The engine expects a null-terminated array of paths.
      list.push_back(nullptr);
      webkit_file_chooser_request_select_files(r, list.data());
      g_object_unref(r);
    });
  }
  void Cancel() override {
    WebKitFileChooserRequest* r = std::exchange(request_, nullptr);
    if (r) {
      PostToRuntime([r] {
        webkit_file_chooser_request_cancel(r);
        g_object_unref(r);
      });
    }
  }

 private:
  WebKitFileChooserRequest* request_;
};

}  // namespace

bool BrowserImpl::OnScriptDialog(void* d) {
  auto* dialog = static_cast<WebKitScriptDialog*>(d);
  auto handler = client_->GetJSDialogHandler();
  // Without a handler the result is false and the engine deals with the dialog itself.
  if (!handler)
    return false;
  WebKitScriptDialogType t = webkit_script_dialog_get_dialog_type(dialog);
  if (t == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    CefRefPtr<CefJSDialogCallback> callback = new CefRefCounted<DialogCallback>(dialog);
    // Before-unload dialogs go to their own handler call, with only the message and false for the
    // reload flag.
    return handler->OnBeforeUnloadDialog(this, FromUtf8(webkit_script_dialog_get_message(dialog)),
                                         false, callback);
  }
  // Anything other than an alert or a confirm is treated as a prompt, since before-unload has
  // already been handled.
  CefJSDialogType type = t == WEBKIT_SCRIPT_DIALOG_ALERT     ? JSDIALOGTYPE_ALERT
                         : t == WEBKIT_SCRIPT_DIALOG_CONFIRM ? JSDIALOGTYPE_CONFIRM
                                                             : JSDIALOGTYPE_PROMPT;
  const char* prompt = t == WEBKIT_SCRIPT_DIALOG_PROMPT
                           ? webkit_script_dialog_prompt_get_default_text(dialog)
                           : "";
  bool suppress = false;
  CefRefPtr<CefJSDialogCallback> callback = new CefRefCounted<DialogCallback>(dialog);
  std::string origin;
  {
    // url_ is read under url_mutex_; a copy is taken so the lock is not held while the handler
    // runs.
    std::lock_guard lock(url_mutex_);
    origin = url_;
  }
  bool handled = handler->OnJSDialog(this, FromUtf8(origin), type,
                                     FromUtf8(webkit_script_dialog_get_message(dialog)),
                                     FromUtf8(prompt), callback, suppress);
  if (suppress) {
    // Answered "cancel" at once; the script goes on.
    callback->Continue(false, CefString());
    return true;
  }
  return handled;
}

bool BrowserImpl::OnContextMenu(void* m, void* h) {
  auto handler = client_->GetContextMenuHandler();
  if (!handler)
    return false;
  auto* hit = static_cast<WebKitHitTestResult*>(h);
  guint context = webkit_hit_test_result_get_context(hit);
  // The page flag is always set, and other bits are added from the hit test; a link inside a
  // selection, for example, gives PAGE | LINK | SELECTION.
  int flags = CefContextMenuParams::CM_TYPEFLAG_PAGE;
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK)
    flags |= CefContextMenuParams::CM_TYPEFLAG_LINK;
  // Images and other media both map to the single media flag.
  if (context & (WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE | WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA))
    flags |= CefContextMenuParams::CM_TYPEFLAG_MEDIA;
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION)
    flags |= CefContextMenuParams::CM_TYPEFLAG_SELECTION;
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE)
    flags |= CefContextMenuParams::CM_TYPEFLAG_EDITABLE;
  // A null link URI becomes an empty string.
  const char* link = webkit_hit_test_result_get_link_uri(hit);
  std::string page;
  {
    std::lock_guard lock(url_mutex_);
    page = url_;
  }
  CefRefPtr<CefContextMenuParams> params =
      new CefRefCounted<MenuParams>(flags, link ? link : "", page);
  CefRefPtr<CefMenuModel> model = new CefRefCounted<MenuModel>(static_cast<WebKitContextMenu*>(m));
  // The handler may edit the engine's menu through the model before it is shown.
  handler->OnBeforeContextMenu(this, GetMainFrame(), params, model);
  if (model->GetCount() == 0)
    return true;  // Nothing left to show.
  // Returning true here stops the engine's own menu; the handler's result decides this otherwise.
  return handler->RunContextMenu(this, GetMainFrame(), params, model);
}

bool BrowserImpl::OnFileChooser(void* r) {
  auto handler = client_->GetDialogHandler();
  if (!handler)
    return false;
  auto* request = static_cast<WebKitFileChooserRequest*>(r);
  std::vector<CefString> filters;
  // The MIME types come as a null-terminated array, each becoming one filter; a null array gives
  // no filters.
  if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request)) {
    for (; *types; ++types)
      filters.push_back(FromUtf8(*types));
  }
  auto mode = webkit_file_chooser_request_get_select_multiple(request)
                  ? CefDialogHandler::FILE_DIALOG_OPEN_MULTIPLE
                  : CefDialogHandler::FILE_DIALOG_OPEN;
  CefRefPtr<CefFileDialogCallback> callback = new CefRefCounted<FileCallback>(request);
  // The title and default path are empty and the filter index is 0. The callback's reference keeps
  // the request alive until it is answered or cancelled.
  return handler->OnFileDialog(this, mode, CefString(), CefString(), filters, 0, callback);
}

}  // namespace cef_runtime
