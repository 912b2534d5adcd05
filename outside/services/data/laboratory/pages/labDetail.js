// A lab's detail page: the program enables the open button once the lab is on; a click asks the
// program to open the lab, named by the button's data-page and data-info.
(function () {
    var button = document.getElementById('open');
    function enable(action) { button.disabled = action !== 'enableButton'; }
    if (window.talvo) {
        window.talvo.onMessage(function (type, message) {
            if (type === 'talvoLab' && message && message.data)
                enable(message.data.action);
        });
    }
    button.addEventListener('click', function () {
        if (window.talvo)
            window.talvo.send('talvoLab', { page: button.dataset.page, action: 'clickButton', info: button.dataset.info });
    });
})();
