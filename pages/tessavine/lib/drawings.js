// Drawings of the devices as inline SVG (the pack serves images by their
// bytes; inline drawings also let buttons and keys be clickable parts).
const SVG = "http://www.w3.org/2000/svg";

export function svgElement(name, attributes = {}) {
    const el = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes))
        el.setAttribute(key, String(value));
    return el;
}

// A small picture of a device kind for its card.
export function deviceIcon(kind) {
    const svg = svgElement("svg", { viewBox: "0 0 120 80", class: "device-icon", "aria-hidden": "true" });
    if (kind === "keyboard") {
        svg.appendChild(svgElement("rect", { x: 6, y: 18, width: 108, height: 44, rx: 6, class: "body" }));
        for (let row = 0; row < 4; ++row) {
            for (let col = 0; col < 12; ++col)
                svg.appendChild(svgElement("rect", { x: 12 + col * 8.4, y: 23 + row * 9, width: 6.6, height: 7, rx: 1, class: "key" }));
        }
    } else {
        svg.appendChild(svgElement("path", { d: "M60 6 C84 6 92 26 92 46 C92 66 78 76 60 76 C42 76 28 66 28 46 C28 26 36 6 60 6 Z", class: "body" }));
        svg.appendChild(svgElement("line", { x1: 60, y1: 6, x2: 60, y2: 34, class: "seam" }));
        svg.appendChild(svgElement("rect", { x: 57, y: 14, width: 6, height: 12, rx: 3, class: "key" }));
    }
    return svg;
}
