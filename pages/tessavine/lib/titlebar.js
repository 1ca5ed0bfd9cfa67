// Our own title bar: the window has no system frame, so dragging, minimise,
// maximise/restore and close go through the window commands.
import * as commands from "./commands.js";
import { t } from "./i18n.js";

// The text of a window move by (dx, dy) keeping the size width x height.
export function moveWindowText(dx, dy, width, height) {
    return "MoveWindow " + [dx, dy, width, height].map((n) => Math.round(n)).join(",");
}

// A pop-up view (popup true) has only a close button, which closes the view ("CloseView").
export function mountTitleBar(bridge, root, { title = "Tessavine", back = null, popup = false } = {}) {
    const bar = document.createElement("header");
    bar.className = "titlebar";
    bar.setAttribute("role", "banner");
    const name = document.createElement("div");
    name.className = "titlebar-title";
    if (back) {
        const link = document.createElement("a");
        link.className = "titlebar-back";
        link.href = back;
        link.textContent = "‹";
        link.setAttribute("aria-label", t("nav.back"));
        name.appendChild(link);
    }
    const text = document.createElement("span");
    text.textContent = title;
    name.appendChild(text);
    bar.appendChild(name);

    const buttons = document.createElement("div");
    buttons.className = "titlebar-buttons";
    let maximised = false;
    const button = (id, glyph, label, action) => {
        const b = document.createElement("button");
        b.type = "button";
        b.id = id;
        b.className = "titlebar-button";
        b.textContent = glyph;
        b.title = label;
        b.setAttribute("aria-label", label);
        b.addEventListener("click", action);
        buttons.appendChild(b);
        return b;
    };
    if (!popup) {
        button("tb-min", "–", t("window.minimise"), () => bridge.send(commands.minimiseWindow()));
        const max = button("tb-max", "□", t("window.maximise"), () => {
            maximised = !maximised;
            bridge.send(maximised ? "maxsizeWindow" : "restoreWindow");
            max.textContent = maximised ? "❐" : "□";
            max.setAttribute("aria-label", maximised ? t("window.restore") : t("window.maximise"));
        });
    }
    const close = button("tb-close", "×", t("window.close"),
        () => bridge.send(commands.closeWindow(popup)));
    close.classList.add("close");
    bar.appendChild(buttons);

    // Moves are sent at most once per frame, each with the distance since the last one sent.
    let last = null;
    let pending = null;
    let scheduled = false;
    bar.addEventListener("mousedown", (event) => {
        if (event.button !== 0 || event.target.closest("button, a"))
            return;
        last = { x: event.screenX, y: event.screenY };
        event.preventDefault();
    });
    window.addEventListener("mousemove", (event) => {
        if (!last)
            return;
        pending = { x: event.screenX, y: event.screenY };
        if (scheduled)
            return;
        scheduled = true;
        requestAnimationFrame(() => {
            scheduled = false;
            if (!last || !pending)
                return;
            const dx = pending.x - last.x;
            const dy = pending.y - last.y;
            if (dx || dy)
                bridge.request(moveWindowText(dx, dy, window.innerWidth, window.innerHeight)).catch(() => {});
            last = { x: pending.x, y: pending.y };
            pending = null;
        });
    });
    window.addEventListener("mouseup", () => { last = null; });
    bar.addEventListener("dblclick", (event) => {
        if (!event.target.closest("button, a"))
            max.click();
    });
    root.insertBefore(bar, root.firstChild);
    return bar;
}
