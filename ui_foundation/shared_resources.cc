#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

std::wstring& resource_directory() {
  static std::wstring* dir = new std::wstring;
  return *dir;
}

}  // namespace

const std::wstring& SharedResources::ResourceDirectory() {
  return resource_directory();
}

void SharedResources::SetResourceDirectory(const std::wstring& path) {
  std::wstring& dir = resource_directory();
  dir = path;
  if (!dir.empty() && dir.back() != L'/' && dir.back() != L'\\')
    dir += L'/';
}

}  // namespace ui
