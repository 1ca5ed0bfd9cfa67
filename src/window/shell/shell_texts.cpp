/*
 * Looks up one of the shell's fixed texts by id and returns it in the locale's language, through
 * inLanguageOf().
 */
#include "window/shell/shell_texts.h"

#include "window/shell/language_choice.h"

namespace shell {

QString text(Text id, const QLocale& locale)
{
    static const Translations rows[] = {
        { u"打开主界面", u"Open main window", u"Ouvrir la fenêtre principale" },
        { u"退出客户端", u"Quit client", u"Quitter le client" },
        { u"还原", u"Restore", u"Restaurer" },
        { u"最小化", u"Minimize", u"Réduire" },
        { u"最大化", u"Maximize", u"Agrandir" },
        { u"关闭", u"Close", u"Fermer" },
        { u"游戏模式", u"Game mode", u"Mode jeu" },
        { u"客户端仍在运行，可从托盘图标的菜单退出。", u"tessavine keeps running here; quit it from this icon's menu.",
            u"tessavine continue ici ; quittez-le depuis le menu de cette icône." },
        { u"正在播放音乐（音乐灯光开启）", u"Playing music (music lighting on)", u"Musique en cours (éclairage musical actif)" },
    };
    // The id's integer value picks the row, so the rows must stay in the order of the Text enum. A
    // new Text needs its row at the same position.
    return inLanguageOf(rows[int(id)], locale);
}

} // namespace shell
