// Hides the sign-in backup prompt of the YouTube chat pop-up, which cannot be used in the chat window.
(function () {
    'use strict';
    var style = document.createElement('style');
    style.textContent = '#backup-prompt { display: none !important; }';
    (document.head || document.documentElement).appendChild(style);
})();
