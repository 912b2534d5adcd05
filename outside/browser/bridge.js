// The page's end of the message channel: window.talvo.send(type, message) and
// window.talvo.onMessage(function (type, message) {...}). Runs before the page's own scripts.
(function () {
    'use strict';
    if (window.talvo) {
        return;
    }
    // Messages wait on both sides until there is someone to take them, at most this many.
    var maxWaiting = 256;
    var bridge = null;
    var outgoing = [];
    var incoming = [];
    var listeners = [];

    function asText(message) {
        if (typeof message === 'string') {
            return message;
        }
        return JSON.stringify(message === undefined ? {} : message);
    }

    function deliver(type, text) {
        if (listeners.length === 0) {
            if (incoming.length >= maxWaiting) {
                incoming.shift();
            }
            incoming.push([type, text]);
            return;
        }
        var message;
        try {
            message = JSON.parse(text);
        } catch (e) {
            message = {};
        }
        listeners.slice().forEach(function (listener) {
            try {
                listener(type, message);
            } catch (e) {
                console.error(e);
            }
        });
    }

    Object.defineProperty(window, 'talvo', {
        value: Object.freeze({
            send: function (type, message) {
                var item = [String(type), asText(message)];
                if (bridge) {
                    bridge.post(item[0], item[1]);
                    return;
                }
                if (outgoing.length >= maxWaiting) {
                    outgoing.shift();
                }
                outgoing.push(item);
            },
            onMessage: function (listener) {
                if (typeof listener !== 'function') {
                    return;
                }
                listeners.push(listener);
                // Messages that came before the first listener, once the caller's script is done.
                setTimeout(function () {
                    incoming.splice(0).forEach(function (item) { deliver(item[0], item[1]); });
                }, 0);
            }
        })
    });

    function connected(channel) {
        bridge = channel.objects.talvoBridge;
        bridge.message.connect(deliver);
        bridge.ping.connect(function () { bridge.ready(); });
        outgoing.splice(0).forEach(function (item) { bridge.post(item[0], item[1]); });
        bridge.ready();
    }

    // The engine may install its transport only after the document's first scripts have run.
    var attempts = 0;
    (function connect() {
        if (typeof QWebChannel !== 'undefined' && typeof qt !== 'undefined' && qt.webChannelTransport) {
            new QWebChannel(qt.webChannelTransport, connected);
        } else if (++attempts < 2000) {
            setTimeout(connect, 5);
        }
    })();
})();
