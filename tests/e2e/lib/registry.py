"""The list of scenarios. A scenario is a function of one argument, the
Machine it runs on; it raises Failure when an expectation does not hold."""

SCENARIOS = []


def add(name, function):
    if any(n == name for n, _ in SCENARIOS):
        raise ValueError(f"scenario {name} registered twice")
    SCENARIOS.append((name, function))


def scenario(name):
    def register(function):
        add(name, function)
        return function
    return register
