/*
 * Sets the organisation, domain and application names that QSettings uses to locate the shared
 * settings store.
 */
#include "core/settings/settings_identity.h"

#include <QCoreApplication>

void setSettingsIdentity() {
  QCoreApplication::setOrganizationName(QStringLiteral("Ardix Robotics Inc"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("ardix-robotics.com"));
  QCoreApplication::setApplicationName(QStringLiteral("Ardix Host Tools"));
}
