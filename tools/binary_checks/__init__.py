"""The checks of tools/check_binary.py, one module per concern."""
