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

  function label(info) {
    $('pageLabel').textContent = (info.page + 1) + ' / ' + info.pages;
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

  document.addEventListener('vyr:info', (e) => {
    const info = e.detail;
    if (info.pages <= 1) return;
    slider.max = String(info.pages - 1);
    slider.value = String(info.page);
    label(info);
    $('stack').hidden = false;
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
