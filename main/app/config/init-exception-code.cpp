#include "init-exception-code.h"

#include "TVCApplication.h"

QString InitExceptionCodeText(int code)
{
    switch (code) {
    case init_exception_general: return TVCApplication::LocaleText("talvo.alert.init.failed");
    case init_exception_engine: return TVCApplication::LocaleText("engine.alert.init.failed");
    case init_exception_engine_param: return TVCApplication::LocaleText("engine.alert.init.param.error");
    case init_exception_engine_dx: return TVCApplication::LocaleText("engine.alert.init.dx.version");
    default: return {};
    }
}
