// Small builders for the tabs' controls: every control gets a visible label or an accessible name.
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
