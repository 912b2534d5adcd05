// The program's local chat pages: requests go out through sendToTalvo(jsonText), events come in
// as "talvo_events"; the page shows the chat items it receives at the font scale it is sent.
(function () {
    'use strict';
    var params = new URLSearchParams(window.location.search);
    var platform = (params.get('platform') || '').toUpperCase();
    var state = { scale: 1, videoSeq: 0, platforms: [], events: [], tab: '' };
    window.talvoChatState = state;

    window.sendToTalvo = function (text) {
        if (window.talvo) {
            window.talvo.send('talvo', typeof text === 'string' ? text : JSON.stringify(text));
        }
    };

    function list() {
        return document.getElementById('messages');
    }

    function addLine(name, text) {
        var row = document.createElement('div');
        row.className = 'message';
        var who = document.createElement('span');
        who.className = 'name';
        who.textContent = name;
        var what = document.createElement('span');
        what.className = 'text';
        what.textContent = text;
        row.appendChild(who);
        row.appendChild(what);
        list().appendChild(row);
        window.scrollTo(0, document.body.scrollHeight);
    }

    function showChat(data) {
        var items = [];
        try {
            items = JSON.parse(data.message || '[]');
        } catch (e) {
            items = [];
        }
        items.forEach(function (item) {
            var from = String(item.livePlatform || '').toUpperCase();
            if (platform && from !== platform) {
                return;
            }
            addLine(item.nickname || item.name || from, item.message || item.text || '');
        });
    }

    function handle(event) {
        if (!event || typeof event !== 'object') {
            return;
        }
        state.events.push(event.type);
        var data = event.data || {};
        switch (event.type) {
        case 'scale':
            state.scale = Number(data.scaleSize) || 1;
            document.documentElement.style.setProperty('--chat-scale', String(state.scale));
            break;
        case 'init':
            state.videoSeq = data.videoSeq || 0;
            state.platforms = (data.platforms || []).map(function (p) { return p.name; });
            document.getElementById('status').textContent = '';
            break;
        case 'chat':
            showChat(data);
            break;
        case 'showTab':
            state.tab = data.platform || '';
            break;
        case 'end':
            document.getElementById('status').textContent = document.body.getAttribute('data-ended') || '';
            break;
        default:
            break;
        }
    }

    function start() {
        if (!window.talvo) {
            return;
        }
        window.talvo.onMessage(function (type, message) {
            if (type === 'talvo_events') {
                handle(message);
            }
        });
        window.sendToTalvo({ type: 'chatPageLoaded', data: {} });
        window.sendToTalvo({ type: 'loaded', data: { platform: platform ? [platform.toLowerCase()] : [] } });
    }

    if (document.readyState === 'loading') {
        document.addEventListener('DOMContentLoaded', start);
    } else {
        start();
    }
})();
