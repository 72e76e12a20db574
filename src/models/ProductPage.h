#pragma once

#include <QString>
#include <QUrl>

// The product web page the status menu and the preferences offer: https://<host>/Mireval where
// the build names a host, else the README that came with the program.
struct ProductPage {
    // Not valid when there is nothing to open.
    QUrl url;
    // As the menu and the preferences show it: the address without its scheme, or the README's
    // name.
    QString text;

    // The page on `host` when it is given; else the README file at `readme`, with no address
    // while there is none.
    static ProductPage of(const QString& host, const QString& readme);

    bool operator==(const ProductPage&) const = default;
};
