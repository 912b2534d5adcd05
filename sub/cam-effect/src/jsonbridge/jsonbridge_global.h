/*
 * Keeps marked classes visible from a library built with hidden symbols.
 */
#pragma once

#define JSONBRIDGE_EXPORT __attribute__((visibility("default")))
