"""Importing this package registers every scenario."""
from . import definition_loading  # noqa: F401
from . import settings_and_languages  # noqa: F401
from . import platform_checks  # noqa: F401
from . import engine_install  # noqa: F401
from . import windows_small  # noqa: F401
from . import windows_gallery  # noqa: F401
from . import folder_tree  # noqa: F401
from . import startup_handoff  # noqa: F401
from . import wizard_install  # noqa: F401
from . import classic_install  # noqa: F401
from . import run_programs  # noqa: F401
from . import registry  # noqa: F401
from . import links  # noqa: F401
from . import finishing  # noqa: F401
from . import snapshot  # noqa: F401
from . import uninstall_roundtrip  # noqa: F401
from . import uninstaller  # noqa: F401
