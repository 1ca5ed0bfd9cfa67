// Small builders for the tabs' controls: every control gets a visible label or an accessible name.
import { percent } from "../lib/i18n.js";

export function el(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
        if (key === "text")
            node.textContent = value;
        else if (key.startsWith("on"))
            node.addEventListener(key.slice(2), value);
        else
            node.setAttribute(key, value);
    }
    node.append(...children);
    return node;
}

export function labelled(text, control) {
    const id = control.id || ("c" + Math.random().toString(36).slice(2));
    control.id = id;
    return el("label", { for: id, class: "field" }, el("span", { text }), control);
}

export function select(id, options, value) {
    const s = el("select", { id });
    for (const [v, text] of options)
        s.appendChild(el("option", { value: String(v), text }));
    s.value = String(value);
    return s;
}

// A progress bar in the page's look with its percentage written beside it; screen readers get the
// progressbar role and its values. Hidden until the work it follows starts.
export function progressBar(id, label) {
    const fill = el("div", { class: "progress-fill" });
    const bar = el("div", { id, class: "progress", role: "progressbar", "aria-label": label, "aria-valuemin": "0",
        "aria-valuemax": "100" }, fill);
    const text = el("span", { class: "progress-text", "aria-hidden": "true" });
    const node = el("div", { class: "progress-row", hidden: "" }, bar, text);
    const set = (value) => {
        const whole = Math.max(0, Math.min(100, Math.round(Number(value) || 0)));
        fill.style.width = whole + "%";
        bar.setAttribute("aria-valuenow", String(whole));
        bar.setAttribute("aria-valuetext", percent(whole));
        text.textContent = percent(whole);
        node.hidden = false;
    };
    return { node, set, hide: () => { node.hidden = true; } };
}
