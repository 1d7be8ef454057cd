// A login box of the search dialogs takes only what the search record can hold, so what the
// operator sees is what the device is given.
#pragma once

#include "devicemgmt/search/SearchDeviceInfo.h"

#include <QLineEdit>
#include <QValidator>

class CLoginFieldValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return SEARCH_DEVICE_INFO::LoginFits(input) ? Acceptable : Invalid;
    }

    static void Install(QLineEdit* edit)
    {
        edit->setMaxLength(SEARCH_DEVICE_INFO::kLoginBytes);
        edit->setValidator(new CLoginFieldValidator(edit));
    }
};
