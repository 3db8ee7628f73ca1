/*
 * One registry per process, built on first call and destroyed at exit.
 */
#include "app/platform/platform_services.h"

PlatformServices& PlatformServices::instance() {
  static PlatformServices services;
  return services;
}
