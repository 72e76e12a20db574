#include "models/ProductPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A build that names a host offers its page; one that names none, the README that came with the
// program, and no address at all while that file is not there (never a host that cannot resolve).
TEST(ProductPage, IsTheHostsPageOrElseTheReadme)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString readme = folder.filePath(QStringLiteral("share/doc/mireval/README.md"));

    EXPECT_EQ(ProductPage::of(QStringLiteral("example.org"), readme),
        (ProductPage {
            QUrl(QStringLiteral("https://example.org/Mireval")), QStringLiteral("example.org/Mireval")}));

    const ProductPage missing = ProductPage::of(QString(), readme);
    EXPECT_FALSE(missing.url.isValid());
    EXPECT_EQ(missing.text, QStringLiteral("README.md"));

    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("share/doc/mireval")));
    QFile file(readme);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ProductPage::of(QString(), readme),
        (ProductPage {
            QUrl::fromLocalFile(QFileInfo(readme).canonicalFilePath()), QStringLiteral("README.md")}));

    // A folder of that name is no README.
    EXPECT_FALSE(ProductPage::of(QString(), folder.path()).url.isValid());
}

} // namespace
