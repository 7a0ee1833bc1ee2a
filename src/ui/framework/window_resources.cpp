#include "ui/framework/window_resources.h"

#include <algorithm>

namespace tavrenk {

namespace {

template <typename Resource>
const Resource* FindByName(std::span<const Resource> resources, std::string_view name) {
  const auto found = std::find_if(resources.begin(), resources.end(),
                                  [name](const Resource& resource) { return resource.name == name; });
  return found == resources.end() ? nullptr : &*found;
}

}  // namespace

const MenuTemplate* FindMenu(const ResourceModule& module, std::string_view name) {
  return FindByName(module.menus, name);
}

const AcceleratorTable* FindAccelerators(const ResourceModule& module, std::string_view name) {
  return FindByName(module.acceleratorTables, name);
}

const DialogTemplate* FindDialog(const ResourceModule& module, std::string_view name) {
  return FindByName(module.dialogs, name);
}

const IconTemplate* FindIcon(const ResourceModule& module, std::string_view name) {
  return FindByName(module.icons, name);
}

}  // namespace tavrenk
