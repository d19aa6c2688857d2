"""Failures of a scenario and the small checks that raise them."""


class Failure(Exception):
    """A scenario's expectation did not hold; the message says which."""


class Skip(Exception):
    """The scenario cannot run on this build (a part it needs is not in
    setup.exe yet); the message says what is missing. Not a failure."""


def skip_unless(condition, reason):
    if not condition:
        raise Skip(reason)


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}:\n    expected {expected!r}\n    actual   {actual!r}")


def check_near(actual, expected, tolerance, what):
    if abs(actual - expected) > tolerance:
        raise Failure(f"{what}: {actual} is not within {tolerance} of {expected}")
