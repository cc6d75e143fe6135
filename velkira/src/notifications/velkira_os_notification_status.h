#pragma once
// What the desktop does with the application's notifications. On this desktop
// only noService and unknown are ever found out.
#include <string>

enum class VelkiraOsNotificationStatus { enabled, blocked, silenced, noService, unknown };

const char* nameOf(VelkiraOsNotificationStatus status);
// "VelkiraOsNotificationStatus.noService".
std::string toString(VelkiraOsNotificationStatus status);
