// The timer page: the source tells it what to look like ("setting") and what to do now
// ("control") as "timerClockWidget" events; it reports what it did as messages of the same
// module: pageLoaded, start, pause, resume, finish, cancel and countTimeChangeWhenWorking.
(function () {
    'use strict';
    var MODULE = 'timerClockWidget';
    var widget = document.getElementById('widget');
    var caption = document.getElementById('caption');
    var digits = document.getElementById('digits');

    var setting = {
        type: 'basic', mold: 'clock', color: '#ffffff', hasBackground: false, background: '',
        opacity: '1', countTime: -1, fontName: '', fontWeight: '', endMusicName: '',
        text: '', startText: '', endText: ''
    };
    // idle, counting, paused, finished
    var state = 'idle';
    var elapsed = 0;
    var startedAt = 0;
    var liveStart = -1;
    var endSound = null;
    var shown = '';

    var WEIGHTS = {
        thin: 100, extralight: 200, light: 300, regular: 400, normal: 400, book: 400, medium: 500,
        semibold: 600, demibold: 600, bold: 700, extrabold: 800, black: 900, heavy: 900
    };

    function send(eventName) {
        if (window.talvo) {
            window.talvo.send(MODULE, { module: MODULE, data: { eventName: eventName } });
        }
    }

    function pad(value) {
        return (value < 10 ? '0' : '') + value;
    }

    // Hours only for an hour or more (or a countdown set to one).
    function format(ms, longForm) {
        var total = Math.max(0, Math.floor(ms / 1000));
        var hours = Math.floor(total / 3600);
        var minutes = Math.floor(total / 60) % 60;
        var seconds = total % 60;
        if (hours > 0 || longForm) {
            return pad(hours) + ':' + pad(minutes) + ':' + pad(seconds);
        }
        return pad(minutes) + ':' + pad(seconds);
    }

    function running() {
        return state === 'counting' ? elapsed + (performance.now() - startedAt) : elapsed;
    }

    function countMs() {
        return Math.max(0, setting.countTime) * 1000;
    }

    function currentText() {
        switch (setting.mold) {
        case 'clock': {
            var now = new Date();
            return pad(now.getHours()) + ':' + pad(now.getMinutes()) + ':' + pad(now.getSeconds());
        }
        case 'liveTimer':
            return format(liveStart >= 0 ? Date.now() - liveStart : 0, true);
        case 'countDown': {
            if (state === 'finished') {
                return format(0, setting.countTime >= 3600);
            }
            // The shown second is the one being counted down.
            var left = countMs() - running();
            return format(Math.ceil(Math.max(0, left) / 1000) * 1000, setting.countTime >= 3600);
        }
        default:
            return format(running(), false);
        }
    }

    function captionText() {
        if (setting.mold === 'countDown') {
            return state === 'finished' ? setting.endText : setting.startText;
        }
        return setting.text;
    }

    function playEndSound() {
        stopEndSound();
        if (!setting.endMusicName) {
            return;
        }
        endSound = new Audio('media/' + encodeURIComponent(setting.endMusicName));
        endSound.play();
    }

    function stopEndSound() {
        if (endSound) {
            endSound.pause();
            endSound = null;
        }
    }

    function finish() {
        state = 'finished';
        elapsed = countMs();
        playEndSound();
        send('finish');
    }

    function draw() {
        if (setting.mold === 'countDown' && state === 'counting' && running() >= countMs()) {
            finish();
        }
        var text = currentText();
        var words = captionText();
        var key = setting.type + '|' + text + '|' + words;
        if (key === shown) {
            return;
        }
        shown = key;
        caption.textContent = words;
        if (setting.type === 'flip') {
            digits.textContent = '';
            text.split('').forEach(function (character) {
                var cell = document.createElement('div');
                cell.className = character === ':' ? 'colon' : 'card';
                cell.textContent = character;
                if (character !== ':') {
                    cell.style.background = setting.background;
                }
                digits.appendChild(cell);
            });
        } else {
            digits.textContent = text;
        }
    }

    function background(value) {
        var colours = (value || '').split(',').filter(function (c) { return c.trim() !== ''; });
        if (colours.length > 1) {
            return 'linear-gradient(90deg, ' + colours.join(', ') + ')';
        }
        return colours.length ? colours[0] : 'transparent';
    }

    function applySetting(data) {
        var previousCount = setting.countTime;
        Object.keys(data).forEach(function (key) { setting[key] = data[key]; });
        widget.className = setting.type;
        widget.style.color = setting.color || '#ffffff';
        widget.style.opacity = String(parseFloat(setting.opacity));
        var frame = setting.hasBackground && setting.type !== 'flip' ? background(setting.background) : 'transparent';
        widget.style.background = frame;
        if (setting.type === 'basic' && setting.fontName) {
            widget.style.fontFamily = '"' + setting.fontName + '", "DejaVu Sans", sans-serif';
            var weight = WEIGHTS[String(setting.fontWeight).toLowerCase().replace(/[\s-]/g, '')];
            widget.style.fontWeight = String(weight || setting.fontWeight || 700);
        } else {
            widget.style.fontFamily = '';
            widget.style.fontWeight = '';
        }
        if (setting.mold === 'countDown' && previousCount !== setting.countTime &&
                (state === 'counting' || state === 'paused')) {
            reset();
            send('countTimeChangeWhenWorking');
        }
        shown = '';
        draw();
    }

    function reset() {
        state = 'idle';
        elapsed = 0;
        stopEndSound();
    }

    function applyControl(data) {
        if (typeof data.countTime === 'number') {
            setting.countTime = data.countTime;
        }
        if (setting.mold === 'liveTimer') {
            liveStart = data.action === 'start' ? data.liveStartTime : -1;
            shown = '';
            draw();
            return;
        }
        switch (data.action) {
        case 'start':
            elapsed = 0;
            startedAt = performance.now();
            state = 'counting';
            stopEndSound();
            send('start');
            break;
        case 'pause':
            if (state === 'counting') {
                elapsed = running();
                state = 'paused';
                send('pause');
            }
            break;
        case 'resume':
            if (state === 'paused') {
                startedAt = performance.now();
                state = 'counting';
                send('resume');
            }
            break;
        case 'cancel':
            reset();
            send('cancel');
            break;
        case 'stop':
            if (setting.mold === 'countDown' && state !== 'finished') {
                state = 'finished';
                elapsed = countMs();
            }
            break;
        default:
            break;
        }
        shown = '';
        draw();
    }

    window.addEventListener(MODULE, function (event) {
        var message = event.detail || {};
        if (message.type === 'setting' && message.data) {
            applySetting(message.data);
        } else if (message.type === 'control' && message.data) {
            applyControl(message.data);
        }
    });

    setInterval(draw, 100);
    draw();
    window.addEventListener('load', function () { send('pageLoaded'); });
})();
