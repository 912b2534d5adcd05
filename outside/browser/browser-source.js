// A scene's browser source: the program's script events reach the page as DOM events of their
// name (the event's detail is the message), and with audio rerouted the page's audio and video
// elements report what they play, since the engine gives the program no page audio.
(function () {
    'use strict';
    if (!window.talvo || window.__talvoSource) {
        return;
    }
    Object.defineProperty(window, '__talvoSource', { value: true });
    var audioType = 'talvo-page-audio';

    window.talvo.onMessage(function (type, message) {
        window.dispatchEvent(new CustomEvent(type, { detail: message }));
    });

    if (!window.__talvoRerouteAudio) {
        return;
    }
    var proto = HTMLMediaElement.prototype;
    var play = proto.play;
    var pause = proto.pause;
    var playing = null;

    function report(action, element) {
        var message = { action: action };
        if (element) {
            message.src = element.currentSrc || element.src || '';
            message.loop = !!element.loop;
            message.volume = element.muted ? 0 : element.volume;
        }
        window.talvo.send(audioType, message);
    }

    proto.play = function () {
        playing = this;
        report('play', this);
        // The element runs on, muted by the engine, so that its events come as they would.
        var result = play.apply(this, arguments);
        if (result && result.catch) {
            result.catch(function () {});
        }
        return result || Promise.resolve();
    };
    proto.pause = function () {
        if (playing === this) {
            playing = null;
            report('stop');
        }
        return pause.apply(this, arguments);
    };
    document.addEventListener('ended', function (event) {
        if (event.target === playing && !playing.loop) {
            playing = null;
        }
    }, true);
})();
