/*
 * Finds the web host from the environment variable and the "WebHost" text of the VeskBSL settings,
 * leaving the choice between them to ResolveWebHost.
 */
#include "ui_win32/win32_web.h"

#include <cstdlib>

#include "ui_win32/win32_registry.h"
#include "web/web_host.h"

namespace vesk {

std::string Win32WebHost() {
  const RegistryStore store("VeskBSL");
  return ResolveWebHost(std::getenv(kWebHostVariable), store.ReadText("WebHost").value_or(""));
}

}  // namespace vesk
