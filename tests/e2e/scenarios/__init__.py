"""Importing this package registers every scenario."""
from . import definition_loading  # noqa: F401
