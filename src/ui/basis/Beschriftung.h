// A catalogue or language-file text as the title of a button, check box or
// menu item: "&" stays a visible character and never makes a mnemonic.
#pragma once

#include <QString>

inline QString alsTitel(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}
