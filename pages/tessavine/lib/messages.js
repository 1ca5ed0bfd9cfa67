// Every failed request in words for people (lib/replies.js), and a message
// area that shows them. The client's own reply text goes to the console only.
import { t } from "./i18n.js";
import { failureSentence } from "./replies.js";

// context.connected(version): whether that device is attached now.
export function describeError(error, context = {}) {
    if (!error || error.name !== "CommandError")
        return String(error && error.message ? error.message : error);
    return failureSentence({ kind: error.kind, command: error.command, text: error.text, members: error.members,
        timeoutMs: error.timeoutMs || 5000 }, context);
}

// A live region at the bottom of the page: news stays a few seconds, errors until dismissed.
export class MessageArea {
    constructor(element) {
        this.element = element;
        element.setAttribute("role", "status");
        element.setAttribute("aria-live", "polite");
        this.timer = null;
        // Tells describeError whether a device is attached ({ connected(version) }); set by the device page.
        this.context = {};
        this.errorShown = false;
    }

    show(text, kind = "info") {
        // When the latest message appeared, for the end-to-end test's latency figures.
        document.body.dataset.messageAt = String(performance.now());
        this.element.textContent = "";
        const line = document.createElement("span");
        line.textContent = text;
        this.element.appendChild(line);
        this.element.className = "messages " + kind;
        this.errorShown = kind === "error";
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
        if (error && error.name === "CommandError")
            console.warn("tessavine:", error.command, error.kind, error.text);
        this.show(describeError(error, this.context), "error");
    }

    // A failure stays until it is dismissed, the device comes back or the next action succeeds.
    clearError() {
        if (this.errorShown)
            this.clear();
    }

    clear() {
        this.errorShown = false;
        this.element.textContent = "";
        this.element.className = "messages";
    }
}
