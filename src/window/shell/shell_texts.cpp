#include "window/shell/shell_texts.h"

namespace shell {

QString text(Text id, const QLocale& locale)
{
    struct Row {
        const char16_t* zh;
        const char16_t* en;
        const char16_t* fr;
    };
    static const Row rows[] = {
        { u"打开主界面", u"Open main window", u"Ouvrir la fenêtre principale" },
        { u"退出客户端", u"Quit client", u"Quitter le client" },
        { u"还原", u"Restore", u"Restaurer" },
        { u"最小化", u"Minimize", u"Réduire" },
        { u"最大化", u"Maximize", u"Agrandir" },
        { u"关闭", u"Close", u"Fermer" },
    };
    const Row& row = rows[int(id)];
    switch (locale.language()) {
    case QLocale::English:
        return QString::fromUtf16(row.en);
    case QLocale::French:
        return QString::fromUtf16(row.fr);
    default:
        return QString::fromUtf16(row.zh);
    }
}

} // namespace shell
