#pragma once
// The codes that the main window's libobs start-up throws to end start-up with an alert, and
// their texts.

enum init_exception_code : int {
    init_exception_general = 4097,       // "talvo.alert.init.failed"
    init_exception_engine = 4098,        // "engine.alert.init.failed"
    init_exception_engine_param = 4099,  // "engine.alert.init.param.error"
    init_exception_engine_dx = 4100,     // "engine.alert.init.dx.version"
};

#include <QString>

// The translated text of an init_exception_code, "" for an unknown code.
QString InitExceptionCodeText(int code);
