/*
 * Keeps one process-wide pointer to the registered service and does not delete it.
 */
#include "search/notification_service.h"

namespace {
NotificationService* g_service = nullptr;
}

NotificationService* RegisteredNotificationService() { return g_service; }

void RegisterNotificationService(NotificationService* service) { g_service = service; }
