"""Checks a JSON document against a JSON Schema: validate_json.py SCHEMA FILE.

Exit code 0 when it validates; otherwise the errors, exit code 1.
"""
import json
import sys

import jsonschema

with open(sys.argv[1], encoding="utf-8") as schema_file:
    schema = json.load(schema_file)
with open(sys.argv[2], encoding="utf-8") as document_file:
    document = json.load(document_file)
validator = jsonschema.Draft202012Validator(schema)
errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
for error in errors:
    print(f"{list(error.path)}: {error.message}")
sys.exit(1 if errors else 0)
