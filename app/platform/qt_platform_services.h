// The Qt implementations of the platform services, installed by the
// application's entry for the services the host registered.
#pragma once

#include <QList>

#include <functional>
#include <memory>

class CameraScanService;
class QCameraDevice;
struct KivaraHost;

void installQtPlatformServices(const KivaraHost& host);

// The Qt camera scanning service over the given list of video inputs, which
// it may read on a worker thread. The program's is Qt Multimedia's own
// (QMediaDevices::videoInputs); an empty list shows the service on a machine
// without cameras, and never starts a media back end.
std::unique_ptr<CameraScanService> makeQtCameraScanService(std::function<QList<QCameraDevice>()> videoInputs);
