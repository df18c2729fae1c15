// The two outward links for feedback and support: a prepared feedback mail to
// the maker and the maker's donation page. Built anew at every use; opening
// them is left to the user's default applications.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Unterstuetzung {

// The program's version (the application's, set from the build at start);
// `ohne` when the application has none. The about window and the update
// check fall back to "0", the feedback mail to "1.0".
QString programmfassung(const QString& ohne);
// The version the feedback mail names: "1.0" when the application has none.
QString fassung();
// The system line of the feedback mail: the distribution's name and version
// and the kernel version.
QString systemzeile();

// "mailto:" link with subject and body; only ASCII letters and digits stay
// unencoded.
QUrl rueckmeldung();
// The donation page with recipient, currency and product name; an empty
// address when the configured page is no https address.
QUrl spende();

// Percent-encodes the UTF-8 of every character except ASCII letters and
// digits (Unicode letters, marks and numbers beyond ASCII are encoded too,
// as an address needs them).
QByteArray kodieren(const QString& text);

} // namespace Unterstuetzung
