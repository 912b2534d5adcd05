// Injected into the shopping-live operation-policy page shown in the terms sheet: the page fits
// the sheet's dark area and its links open outside the sheet.
(function () {
    'use strict';
    function apply() {
        var style = document.createElement('style');
        style.textContent = 'html, body { background-color: #111111 !important; color: #dddddd !important; }' +
            ' header, footer, nav { display: none !important; }';
        (document.head || document.documentElement).appendChild(style);
        var links = document.getElementsByTagName('a');
        for (var i = 0; i < links.length; ++i)
            links[i].setAttribute('target', '_blank');
    }
    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', apply);
    else
        apply();
})();
