// What every page starts with: the client bridge, our title bar, the section
// links, a message area that shows every failure, undo/redo keys and the texts
// of the chosen language.
import { Bridge } from "./bridge.js";
import * as commands from "./commands.js";
import { applyTexts, language, setLanguage, t } from "./i18n.js";
import { MessageArea } from "./messages.js";
import { mountTitleBar } from "./titlebar.js";
import { bindUndoKeys, UndoStack } from "./undo.js";

// The music page's address: the client sends the spectrum only to a view opened at exactly this address.
export const MUSIC_PAGE = "http://app.tessavine.local/local/black/client.html";

// Links between the pages, relative to pages/tessavine/. The music page opens in a view of its own.
export const SECTIONS = [
    { id: "home", href: "client.html", text: "nav.home" },
    { id: "gamemode", href: "gamemode.html", text: "nav.gamemode" },
    { id: "music", href: "../black/client.html", text: "nav.music", view: true },
    { id: "profiles", href: "profiles.html", text: "nav.profiles" },
    { id: "settings", href: "settings.html", text: "nav.settings" },
];

export function startPage({ section = "", base = "", title = null, back = null, popup = false } = {}) {
    setLanguage(language());
    const bridge = new Bridge(window);
    const body = document.body;

    const nav = popup ? null : sectionLinks(bridge, section, base);
    if (nav)
        body.insertBefore(nav, body.firstChild);
    mountTitleBar(bridge, body, { title: title || t("app.title"), back, popup });

    let footer = document.getElementById("messages");
    if (!footer) {
        footer = document.createElement("footer");
        footer.id = "messages";
        body.appendChild(footer);
    }
    const messages = new MessageArea(footer);
    bridge.onFailure((error) => messages.error(error));
    // A failure shown goes away once a later action works (reads and lists are not actions).
    bridge.onSuccess((command) => {
        if (!/^(Get|List|Read|get|savexml|mouseTracks)/.test(command))
            messages.clearError();
    });

    const undo = new UndoStack();
    bindUndoKeys(undo, document);
    applyTexts(document);
    return { bridge, messages, undo, t };
}

function sectionLinks(bridge, section, base) {
    const nav = document.createElement("nav");
    nav.className = "sections";
    nav.setAttribute("aria-label", t("app.title"));
    for (const s of SECTIONS) {
        const link = document.createElement("a");
        link.href = base + s.href;
        link.textContent = t(s.text);
        link.id = "nav-" + s.id;
        if (s.id === section)
            link.setAttribute("aria-current", "page");
        if (s.view) {
            link.addEventListener("click", (event) => {
                event.preventDefault();
                bridge.send(commands.openView(MUSIC_PAGE, 1160, 720));
            });
        }
        nav.appendChild(link);
    }
    return nav;
}

// A confirmation in the page (the engine shows no native dialogs): resolves true or false.
export function confirmInPage(text) {
    return new Promise((resolve) => {
        const backdrop = document.createElement("div");
        backdrop.className = "dialog-backdrop";
        const dialog = document.createElement("div");
        dialog.className = "dialog";
        dialog.setAttribute("role", "alertdialog");
        dialog.setAttribute("aria-modal", "true");
        const message = document.createElement("p");
        message.id = "dialog-text";
        message.textContent = text;
        dialog.setAttribute("aria-labelledby", "dialog-text");
        const yes = document.createElement("button");
        yes.type = "button";
        yes.className = "primary";
        yes.id = "dialog-yes";
        yes.textContent = t("confirm.yes");
        const no = document.createElement("button");
        no.type = "button";
        no.id = "dialog-no";
        no.textContent = t("confirm.no");
        const done = (answer) => {
            backdrop.remove();
            resolve(answer);
        };
        yes.addEventListener("click", () => done(true));
        no.addEventListener("click", () => done(false));
        dialog.addEventListener("keydown", (event) => {
            if (event.key === "Escape")
                done(false);
        });
        dialog.append(message, yes, no);
        backdrop.appendChild(dialog);
        document.body.appendChild(backdrop);
        no.focus();
    });
}
