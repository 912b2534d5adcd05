#pragma once

int midValue();
