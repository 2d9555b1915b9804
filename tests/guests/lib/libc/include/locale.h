/*
 * Declares localeconv and an lconv cut down to the decimal point.
 */
#ifndef LIBC_LOCALE_H
#define LIBC_LOCALE_H
#include <libc_names.h>

struct lconv {
    char* decimal_point;
};
struct lconv* localeconv(void) LIBC_NAME(localeconv);

#endif
