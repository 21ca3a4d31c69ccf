# Exports the manual on the first tick, then writes what the test checks beside it: how many
# shipped topics lack their DOCS heading, what the engine archive's manual files hold, and
# the grid's screen sizes in that first tick, which the manual shows.
def tick args
  return unless Kernel.tick_count == 0
  Kernel.export_docs!
  topics = 0
  bad = []
  $docs_classes.each do |klass|
    DocsOrganizer.find_methods_with_docs(klass).each do |m|
      topics += 1
      bad << "#{klass.name}.#{m}" unless klass.send(m).to_s.start_with?("* DOCS: ~")
    end
  end
  gif = $vyr.load_image("docs/docs_search.gif")
  icon = $vyr.read_file("docs/favicon.ico").to_s
  css = $vyr.read_file("docs/docs.css").to_s
  $vyr.write_file("results.txt",
                  "topics #{topics}\n" \
                  "without heading #{bad.inspect}\n" \
                  "gif #{gif ? "#{gif[1]}x#{gif[2]}" : 'unreadable'}\n" \
                  "icon #{icon.bytesize > 22 && icon.getbyte(2) == 1}\n" \
                  "css #{css.include?('#table-of-contents')}\n" \
                  "grid #{grid_sizes(args.grid).inspect}\n")
  $vyr.request_quit
end

def grid_sizes(g)
  [g.allscreen_left, g.allscreen_right, g.allscreen_top, g.allscreen_bottom, g.allscreen_width, g.allscreen_height,
   g.allscreen_offset_x, g.allscreen_offset_y, g.native_width, g.native_height, g.native_scale, g.native_scale_enum]
end
