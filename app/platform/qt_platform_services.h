// The Qt implementations of the platform services, installed by the
// application's entry for the services the host registered.
#pragma once

struct KivaraHost;

void installQtPlatformServices(const KivaraHost& host);
