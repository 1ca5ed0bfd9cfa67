// Every failed request in words, and a message area that shows them.
import { t } from "./i18n.js";

export function describeError(error, timeoutMs = 5000) {
    if (!error || error.name !== "CommandError")
        return String(error && error.message ? error.message : error);
    const params = { command: "“" + error.command + "”", text: error.text, seconds: Math.round(timeoutMs / 1000) };
    switch (error.kind) {
    case "failure":
        return t(error.text ? "error.failure" : "error.failureNoText", params);
    case "canceled":
        return t("error.canceled", params);
    case "timeout":
        return t("error.timeout", params);
    case "unavailable":
        return t("error.unavailable", params);
    default:
        return t("error.invalid", params);
    }
}

// A live region at the bottom of the page: news stays a few seconds, errors until dismissed.
export class MessageArea {
    constructor(element) {
        this.element = element;
        element.setAttribute("role", "status");
        element.setAttribute("aria-live", "polite");
        this.timer = null;
    }

    show(text, kind = "info") {
        // When the latest message appeared, for the end-to-end test's latency figures.
        document.body.dataset.messageAt = String(performance.now());
        this.element.textContent = "";
        const line = document.createElement("span");
        line.textContent = text;
        this.element.appendChild(line);
        this.element.className = "messages " + kind;
        clearTimeout(this.timer);
        if (kind === "error") {
            this.element.setAttribute("role", "alert");
            const dismiss = document.createElement("button");
            dismiss.type = "button";
            dismiss.className = "dismiss";
            dismiss.textContent = "×";
            dismiss.setAttribute("aria-label", t("window.close"));
            dismiss.addEventListener("click", () => this.clear());
            this.element.appendChild(dismiss);
        } else {
            this.element.setAttribute("role", "status");
            this.timer = setTimeout(() => this.clear(), 6000);
        }
    }

    error(error) {
        this.show(describeError(error), "error");
    }

    clear() {
        this.element.textContent = "";
        this.element.className = "messages";
    }
}
