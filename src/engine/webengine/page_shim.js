// The page bridge: gives the document ClientRequest, cefQueryCancel and
// setMessageCallback, and talks to the host over the web channel. Calls made
// before the channel is up wait in a queue. The channel client is kept in this
// closure so the page sees only the three functions.
(function () {
    "use strict";
    if (typeof qt === "undefined" || !qt.webChannelTransport || window.ClientRequest)
        return;
    var transport = qt.webChannelTransport;
    var QWebChannel = (function () {
        /*QWEBCHANNEL_JS*/
        return QWebChannel;
    })();

    var token = Date.now().toString(36) + "-" + Math.random().toString(36).slice(2);
    var bridge = null;
    var queue = [];
    var nextId = 0;
    var pending = {};
    var callbacks = {};

    // What the host sends this document while it handles a message of ours comes back with the call.
    function postNow(message) {
        bridge.post(token, message, function (held) {
            for (var i = 0; held && i < held.length; ++i)
                receive(held[i]);
        });
    }

    function post(message) {
        if (bridge)
            postNow(message);
        else
            queue.push(message);
    }

    function fail(text) {
        throw new Error("Invalid arguments; " + text);
    }

    function isObjectLike(value) {
        return value !== null && (typeof value === "object" || typeof value === "function");
    }

    window.ClientRequest = function (query) {
        if (arguments.length !== 1 || !isObjectLike(query))
            fail("expecting a single object");
        if (!("request" in query) || typeof query.request !== "string")
            fail("object member 'request' is required and must have type string");
        if ("onSuccess" in query && typeof query.onSuccess !== "function")
            fail("object member 'onSuccess' must have type function");
        if ("onFailure" in query && typeof query.onFailure !== "function")
            fail("object member 'onFailure' must have type function");
        if ("persistent" in query && typeof query.persistent !== "boolean")
            fail("object member 'persistent' must have type boolean");
        var id = ++nextId;
        var persistent = query.persistent === true;
        pending[id] = { onSuccess: query.onSuccess, onFailure: query.onFailure, persistent: persistent };
        post({ op: "query", id: id, request: query.request, persistent: persistent });
        return id;
    };

    window.cefQueryCancel = function (id) {
        if (arguments.length !== 1 || typeof id !== "number" || !Number.isInteger(id)
            || id < -2147483648 || id > 2147483647)
            fail("expecting a single integer");
        if (pending[id]) {
            delete pending[id];
            post({ op: "cancel", id: id });
        }
    };

    window.setMessageCallback = function (name, callback) {
        if (arguments.length !== 2 || typeof name !== "string" || typeof callback !== "function")
            return undefined;
        // The first registration of a name stays until the document goes away.
        if (!Object.prototype.hasOwnProperty.call(callbacks, name)) {
            callbacks[name] = callback;
            post({ op: "register", name: name });
        }
        return undefined;
    };

    function answer(message) {
        var query = pending[message.id];
        if (!query)
            return;
        if (!message.ok || !query.persistent)
            delete pending[message.id];
        if (message.ok) {
            if (query.onSuccess)
                query.onSuccess(message.text);
        } else if (query.onFailure) {
            query.onFailure(message.code, message.text);
        }
    }

    function deliver(message) {
        if (!Object.prototype.hasOwnProperty.call(callbacks, message.name))
            return;
        callbacks[message.name].call(undefined, message.name, message.args);
    }

    // The transport belongs to the page and outlives its documents, so replies
    // meant for the document before this one can still arrive here. Each
    // document numbers its channel messages from a base of its own and drops
    // every reply outside its range (and every signal before its channel is
    // up), so such a reply never reaches a wrong callback or a missing one.
    var RESPONSE = 10;
    var ID_SPAN = 0x100000;
    var idBase = (1 + Math.floor(Math.random() * 0x3FFFFFFF)) * ID_SPAN;
    var channelUp = false;
    // Until the channel is up, the send below moves the ids into this document's range; from then on the channel
    // numbers them there itself, and messages go out as they are.
    var ownTransport = {
        send: function (text) {
            if (!channelUp) {
                var message = JSON.parse(text);
                if (typeof message.id === "number")
                    message.id += idBase;
                text = JSON.stringify(message);
            }
            transport.send(text);
        },
        onmessage: null
    };
    var channel = null;
    transport.onmessage = function (event) {
        var message;
        try {
            message = typeof event.data === "string" ? JSON.parse(event.data) : event.data;
        } catch (e) {
            return;
        }
        if (!message || !ownTransport.onmessage)
            return;
        if (message.type === RESPONSE) {
            var id = message.id - idBase;
            var key = channelUp ? message.id : id;
            if (typeof message.id !== "number" || !(id >= 0 && id < ID_SPAN) || !channel
                || !Object.prototype.hasOwnProperty.call(channel.execCallbacks, key))
                return;
            message.id = key;
        } else if (!channelUp) {
            return;
        }
        ownTransport.onmessage({ data: message });
    };

    function receive(message) {
        try {
            if (message.kind === "result")
                answer(message);
            else if (message.kind === "event")
                deliver(message);
        } catch (e) {
            // A page callback's exception stays in the page, as any script error.
            setTimeout(function () { throw e; });
        }
    }

    channel = new QWebChannel(ownTransport, function (channel) {
        channelUp = true;
        channel.execId += idBase;
        bridge = channel.objects.tessavineBridge;
        bridge.hostMessage.connect(function (to, message) {
            if (to === token && message)
                receive(message);
        });
        // Tells the host a new document is here: the documents before it are gone.
        postNow({ op: "hello" });
        var waiting = queue;
        queue = [];
        for (var i = 0; i < waiting.length; ++i)
            postNow(waiting[i]);
    });
})();
