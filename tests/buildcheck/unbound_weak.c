/* A library that asks for an optional hook nobody defines. */
extern int vorn_test_missing_hook(int value) __attribute__((weak));

int vorn_test_call_hook(int value)
{
    return vorn_test_missing_hook ? vorn_test_missing_hook(value) : -1;
}
