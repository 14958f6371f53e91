// The pages of a stack: a slider and keys (',' or '<' back, '.' or '>' on,
// Home, End) choose the page shown. The server reads that page in place of
// the last (it holds one at a time); the picture, its histogram and the
// profile then follow it.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const slider = $('pageSlider');
  let busy = false;
  let wanted = null;

  let axes = null; // { channels, slices, frames, order } of a hyperstack
  const AXES = [['C', 'channels', 'channel'], ['Z', 'slices', 'slice'], ['T', 'frames', 'frame']];

  // The index along each axis of `page`, from 0: { C, Z, T }.
  function planeOf(page) {
    const at = {};
    let rest = page;
    for (const axis of axes.order) {
      const size = axes[AXES.find((a) => a[0] === axis)[1]];
      at[axis] = rest % size;
      rest = Math.floor(rest / size);
    }
    return at;
  }

  function pageOf(at) {
    let page = 0;
    let stride = 1;
    for (const axis of axes.order) {
      page += at[axis] * stride;
      stride *= axes[AXES.find((a) => a[0] === axis)[1]];
    }
    return page;
  }

  function label(info) {
    $('pageLabel').textContent = (info.page + 1) + ' / ' + info.pages;
    if (!axes || info.page >= axes.channels * axes.slices * axes.frames) return;
    const at = planeOf(info.page);
    // The field being typed in is left alone.
    for (const [axis, , name] of AXES) {
      if (document.activeElement !== $(name)) $(name).value = String(at[axis] + 1);
    }
  }

  function showPage(page) {
    const info = window.vyrView.info();
    if (!info || page < 0 || page >= info.pages) return;
    slider.value = String(page);
    if (busy) {
      wanted = page;
      return;
    }
    busy = true;
    delete document.body.dataset.pageReady;
    fetch(window.vyrView.url('/api/page') + '&page=' + page)
      .then(async (res) => {
        if (!res.ok) throw new Error((await res.text()).trim());
        return res.json();
      })
      .then((next) => {
        window.vyrView.setInfo(next);
        label(next);
        window.vyrView.reprofile();
        return window.vyrContrast ? window.vyrContrast.pageChanged() : null;
      })
      .then(() => { document.body.dataset.pageReady = String(page); })
      .catch((err) => {
        const status = $('status');
        status.textContent = 'page ' + page + ': ' + err.message;
        status.classList.add('error');
      })
      .finally(() => {
        busy = false;
        if (wanted !== null) {
          const next = wanted;
          wanted = null;
          if (next !== window.vyrView.info().page) showPage(next);
        }
      });
  }

  window.vyrView.onInfo((info) => {
    if (info.pages <= 1) return;
    slider.max = String(info.pages - 1);
    slider.value = String(info.page);
    label(info);
    $('stack').hidden = false;
    fetch(window.vyrView.url('/api/axes')).then((res) => res.json()).then((found) => {
      if (!found) return;
      axes = found;
      for (const [axis, size, name] of AXES) {
        const field = $(name);
        field.max = String(axes[size]);
        field.parentElement.hidden = axes[size] <= 1;
        field.addEventListener('change', () => {
          if (field.value.trim() === '') return;
          const at = planeOf(Number(slider.value));
          at[axis] = Math.min(axes[size], Math.max(1, Number(field.value) || 1)) - 1;
          showPage(pageOf(at));
        });
      }
      label(window.vyrView.info());
      document.body.dataset.axes = axes.order;
    });
  });

  slider.addEventListener('input', () => showPage(Number(slider.value)));

  document.addEventListener('keydown', (e) => {
    const info = window.vyrView.info();
    const tag = document.activeElement ? document.activeElement.tagName : '';
    if (!info || info.pages <= 1 || tag === 'INPUT' || tag === 'SELECT') return;
    const current = Number(slider.value);
    const to = { ',': current - 1, '<': current - 1, '.': current + 1, '>': current + 1, Home: 0, End: info.pages - 1 }[e.key];
    if (to !== undefined) {
      e.preventDefault();
      showPage(Math.min(info.pages - 1, Math.max(0, to)));
    }
  });

  window.vyrStack = { showPage };
})();
