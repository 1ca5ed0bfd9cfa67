// The page's one road to the client: ClientRequest wrapped in promises that
// always settle (answer, failure, cancel or time-out), and host events fanned
// out to any number of listeners (the bridge keeps the first registration of a
// name, so each name is registered once, here).

export const DEFAULT_TIMEOUT_MS = 5000;

// Why a request did not succeed: "failure" (the client answered failure),
// "canceled" (code -1), "timeout" (no answer in time), "unavailable" (no
// client bridge in this document), "invalid" (the bridge refused the call).
export class CommandError extends Error {
    constructor(kind, command, code, text, members = {}) {
        super(kind + " " + command + (text ? ": " + text : ""));
        this.name = "CommandError";
        this.kind = kind;
        this.command = command;
        this.code = code;
        this.text = text || "";
        // The request's members ("Version", "Name", ...), for saying which device or profile failed.
        this.members = members;
    }
}

// The command name of a request text, for messages: its FuncName, or the
// leading word of a text command ("MoveWindow ...", "maxsizeWindow").
export function commandName(requestText) {
    try {
        const parsed = JSON.parse(requestText);
        if (parsed && typeof parsed.FuncName === "string")
            return parsed.FuncName;
    } catch (e) {
        // a text command
    }
    return String(requestText).split(/[\s,{]/)[0] || String(requestText);
}

// The members of a request text, or {} for a text command.
export function requestMembers(requestText) {
    try {
        const parsed = JSON.parse(requestText);
        return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? parsed : {};
    } catch (e) {
        return {};
    }
}

export function requestText(command) {
    return typeof command === "string" ? command : JSON.stringify(command);
}

export class Bridge {
    // host: the object holding ClientRequest, cefQueryCancel and setMessageCallback (the page's window).
    constructor(host, { timeoutMs = DEFAULT_TIMEOUT_MS, setTimer = (fn, ms) => setTimeout(fn, ms),
        clearTimer = (id) => clearTimeout(id) } = {}) {
        this.host = host;
        this.timeoutMs = timeoutMs;
        this.setTimer = setTimer;
        this.clearTimer = clearTimer;
        this.listeners = new Map();
        this.failureListeners = [];
        this.successListeners = [];
    }

    available() {
        return !!this.host && typeof this.host.ClientRequest === "function";
    }

    // Sends a command (an object becomes its JSON text) and resolves with the
    // reply text; rejects with a CommandError, after timeoutMs at the latest.
    request(command, { timeoutMs = this.timeoutMs } = {}) {
        const text = requestText(command);
        const name = commandName(text);
        const members = requestMembers(text);
        return new Promise((resolve, reject) => {
            const fail = (error) => {
                this.failureListeners.forEach((listener) => listener(error));
                reject(error);
            };
            if (!this.available()) {
                fail(new CommandError("unavailable", name, 0, "", members));
                return;
            }
            let settled = false;
            let timer = null;
            const settle = (action) => {
                if (settled)
                    return;
                settled = true;
                if (timer !== null)
                    this.clearTimer(timer);
                action();
            };
            try {
                const id = this.host.ClientRequest({
                    request: text,
                    onSuccess: (reply) => settle(() => {
                        this.successListeners.forEach((listener) => listener(name, members));
                        resolve(reply);
                    }),
                    onFailure: (code, reply) => settle(() => fail(
                        new CommandError(code === -1 ? "canceled" : "failure", name, code, reply, members))),
                });
                if (!settled) {
                    timer = this.setTimer(() => settle(() => {
                        try {
                            this.host.cefQueryCancel(id);
                        } catch (e) {
                            // the query is gone already
                        }
                        const error = new CommandError("timeout", name, 0, "", members);
                        error.timeoutMs = timeoutMs;
                        fail(error);
                    }), timeoutMs);
                }
            } catch (e) {
                settle(() => fail(new CommandError("invalid", name, 0, e && e.message, members)));
            }
        });
    }

    // Sends a command the client never answers (window commands, "loadurl",
    // "ExecuteUpdateFirmware", ...): nothing waits for it, and its query ends
    // with the document. Returns false when there is no client bridge.
    send(command) {
        if (!this.available())
            return false;
        this.host.ClientRequest({ request: requestText(command) });
        return true;
    }

    // Calls listener(args) for every host event of that name; returns a function that stops it.
    on(eventName, listener) {
        let list = this.listeners.get(eventName);
        if (!list) {
            list = [];
            this.listeners.set(eventName, list);
            if (this.host && typeof this.host.setMessageCallback === "function") {
                this.host.setMessageCallback(eventName, (name, args) => {
                    for (const each of list.slice()) {
                        try {
                            each(args || []);
                        } catch (e) {
                            // one listener's fault must not starve the others
                            setTimeout(() => { throw e; });
                        }
                    }
                });
            }
        }
        list.push(listener);
        return () => {
            const at = list.indexOf(listener);
            if (at >= 0)
                list.splice(at, 1);
        };
    }

    // Every failed request, for a page-wide message area.
    onFailure(listener) {
        this.failureListeners.push(listener);
    }

    // Every answered request: listener(command name, request members).
    onSuccess(listener) {
        this.successListeners.push(listener);
    }
}
