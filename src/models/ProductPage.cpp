/*
 * Links to the https address when a host is given, else to the readme, whose name stays as text
 * even without a file.
 */
#include "models/ProductPage.h"

#include <QFileInfo>

ProductPage ProductPage::of(const QString& host, const QString& readme)
{
    if (!host.isEmpty()) {
        const QString address = host + QStringLiteral("/Mireval");
        return {QUrl(QStringLiteral("https://") + address, QUrl::StrictMode), address};
    }
    const QFileInfo file(readme);
    return {file.isFile() ? QUrl::fromLocalFile(file.canonicalFilePath()) : QUrl(), file.fileName()};
}
