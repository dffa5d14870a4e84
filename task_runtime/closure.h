#ifndef TASK_RUNTIME_CLOSURE_H_
#define TASK_RUNTIME_CLOSURE_H_

#include <functional>

namespace nbase {

// A task: copyable, no arguments, no result; may be empty.
using Closure = std::function<void()>;

}  // namespace nbase

#endif  // TASK_RUNTIME_CLOSURE_H_
