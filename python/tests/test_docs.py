"""The documentation runs: docstring examples, the README's example, the stubs."""
import ast
import doctest
import inspect
import pathlib
import re

import numpy as np
import pytest

import vyrsampler

PYTHON_DIR = pathlib.Path(__file__).resolve().parents[1]
README = PYTHON_DIR.parent / "README.md"

DOCTESTS = [t for t in doctest.DocTestFinder().find(vyrsampler) if t.examples]


@pytest.mark.parametrize("test", DOCTESTS, ids=[t.name for t in DOCTESTS])
def test_docstring_examples(test):
    output = []
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test, out=output.append)
    assert runner.failures == 0, "".join(output)


def public_names(namespace):
    return {name for name in namespace if not name.startswith("_")}


def test_every_public_class_and_method_is_documented():
    undocumented = []
    for name in public_names(vars(vyrsampler)):
        value = getattr(vyrsampler, name)
        if inspect.isfunction(value) and not (value.__doc__ or "").strip():
            undocumented.append(name)
        if inspect.isclass(value):
            members = [(f"{name}.{m}", v) for m, v in vars(value).items() if not m.startswith("_")]
            for full, member in [(name, value)] + members:
                if not (member.__doc__ or "").strip():
                    undocumented.append(full)
    assert not undocumented
    assert DOCTESTS, "the finder sees no examples"


def stub_classes():
    """The public members of each class in the stubs, inherited ones included."""
    tree = ast.parse((PYTHON_DIR / "vyrsampler" / "__init__.pyi").read_text())
    own, bases = {}, {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
            names |= {n.target.id for n in node.body if isinstance(n, ast.AnnAssign)}
            own[node.name] = public_names(names)
            bases[node.name] = [b.id for b in node.bases if isinstance(b, ast.Name)]

    def members(name):
        return own[name].union(*(members(b) for b in bases[name] if b in own))

    top = {n.target.id for n in tree.body if isinstance(n, ast.AnnAssign)}
    top |= {n.name for n in tree.body if isinstance(n, ast.FunctionDef)}
    return public_names(top), {name: members(name) for name in own}


def test_stubs_name_what_the_module_has():
    variables, classes = stub_classes()
    # Submodules (vyrsampler.imagej, vyrsampler.dask) have stubs or docs of their own.
    names = {n for n in public_names(dir(vyrsampler)) if not inspect.ismodule(getattr(vyrsampler, n))}
    assert variables | set(classes) == names
    for name, members in classes.items():
        assert members == public_names(dir(getattr(vyrsampler, name))), name


def test_docstrings_have_every_shared_text_filled_in():
    # A %(name)s left over is a docstring bound or defined without filling.
    # (vyrsampler.dask: in its own tests.)
    tests = doctest.DocTestFinder(exclude_empty=False).find(vyrsampler)
    unfilled = [t.name for t in tests if t.docstring and "%(" in t.docstring]
    assert not unfilled


def test_the_stubs_spell_the_names_the_module_takes():
    # The Literals of reduce and mode, and every name extract takes.
    tree = ast.parse((PYTHON_DIR / "vyrsampler" / "__init__.pyi").read_text())
    aliases = {n.targets[0].id: n.value for n in tree.body if isinstance(n, ast.Assign)}
    spelled = {name: tuple(ast.literal_eval(e) for e in aliases[name].slice.elts) for name in ("_Reduce", "_Mode")}
    assert spelled == {"_Reduce": vyrsampler.REDUCTIONS, "_Mode": vyrsampler.MODES}
    path = vyrsampler.Path(np.arange(12.0).reshape(3, 4), [(0, 1), (3, 1)])
    for reduce in vyrsampler.REDUCTIONS:
        assert path.extract(width=3, reduce=reduce).shape == ((4, 3) if reduce == "none" else (4,)), reduce
    for mode in vyrsampler.MODES:
        assert path.extract(mode=mode).tolist() == [4.0, 5.0, 6.0, 7.0], mode


def readme_python_example():
    if not README.is_file():
        pytest.skip("no README beside the sources")
    section = README.read_text().split("\n## Python\n", 1)
    assert len(section) == 2, "README has no '## Python' section"
    match = re.search(r"```python\n(.*?)```", section[1], re.S)
    assert match, "the Python section has no python code block"
    return match.group(1)


def test_readme_example_runs_as_written():
    exec(compile(readme_python_example(), str(README), "exec"), {})
